" Vim filetype plugin for RGS scripts: REM remarks, and :make runs rgs --check.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal commentstring=REM\ %s
compiler rgs
let b:undo_ftplugin = 'setlocal commentstring< makeprg< errorformat<'
