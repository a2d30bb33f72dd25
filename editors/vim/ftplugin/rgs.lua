-- Neovim filetype plugin for RGS scripts: the language server rgs --lsp, started once for
-- the session and attached to each script's buffer (findings as diagnostics, hover with K,
-- go to definition with CTRL-], completion with CTRL-X CTRL-O). Vim reads rgs.vim only.
-- Set g:rgs_lsp to 0 to leave it off, or g:rgs_lsp_cmd to run another rgs.
if not vim.lsp or vim.b.did_rgs_lsp or vim.g.rgs_lsp == 0 then
  return
end
vim.b.did_rgs_lsp = true

local cmd = vim.g.rgs_lsp_cmd or { 'rgs', '--lsp' }
if vim.fn.executable(cmd[1]) ~= 1 then
  return
end

-- The session's one client, started again when it has stopped.
local function client()
  local id = vim.g.rgs_lsp_client
  local running = id and vim.lsp.get_client_by_id(id)
  if running and not running.is_stopped() then
    return id
  end
  id = vim.lsp.start_client({ name = 'rgs', cmd = cmd, root_dir = vim.fn.getcwd() })
  vim.g.rgs_lsp_client = id
  return id
end

local id = client()
if not id then
  return
end
vim.lsp.buf_attach_client(0, id)
vim.bo.omnifunc = 'v:lua.vim.lsp.omnifunc'
vim.bo.tagfunc = 'v:lua.vim.lsp.tagfunc'
if vim.g.rgs_lsp_no_maps ~= 1 then
  vim.keymap.set('n', 'K', vim.lsp.buf.hover, { buffer = true, desc = 'rgs: hover' })
end
vim.b.undo_ftplugin = (vim.b.undo_ftplugin or '') ..
  " | setlocal omnifunc< tagfunc< | silent! nunmap <buffer> K | unlet! b:did_rgs_lsp"
