-- Run by nvim_test.py in a headless Neovim: the script is open with the rgs file type, so
-- the ftplugin has started rgs --lsp. Writes what the editor got to g:rgs_out as JSON.
local out = {}
local function wait(what, test)
  if not vim.wait(20000, test, 20) then
    out.timeout = what
    return false
  end
  return true
end

out.filetype = vim.bo.filetype
wait('client', function() return #vim.lsp.buf_get_clients(0) > 0 end)
out.clients = #vim.lsp.buf_get_clients(0)
if wait('diagnostics', function() return #vim.diagnostic.get(0) > 0 end) then
  out.diagnostics = {}
  for _, d in ipairs(vim.diagnostic.get(0)) do
    table.insert(out.diagnostics, { d.lnum, d.col, d.end_col, d.severity, d.message })
  end
end

-- Go to definition from the label of line 2 (GOTO Menu), as CTRL-] does through tagfunc.
vim.api.nvim_win_set_cursor(0, { 2, 6 })
vim.lsp.buf.definition()
wait('definition', function() return vim.api.nvim_win_get_cursor(0)[1] ~= 2 end)
out.definition = vim.api.nvim_win_get_cursor(0)

-- Hover on the IF of line 7.
vim.api.nvim_win_set_cursor(0, { 7, 1 })
local replies = vim.lsp.buf_request_sync(0, 'textDocument/hover', vim.lsp.util.make_position_params(), 20000)
for _, reply in pairs(replies or {}) do
  if reply.result then out.hover = reply.result.contents.value end
end

vim.fn.writefile({ vim.fn.json_encode(out) }, vim.g.rgs_out)
vim.cmd('qall!')
