" Vim compiler file: :make checks the current script with rgs --check, whose findings
" (NAME:LINE: text) fill the quickfix list, its hints (NAME:LINE: hint: text) as entries
" of type I. The run's own error lines (rgs: NAME:LINE: error CODE: TEXT) are understood
" too, for :cfile on a saved stderr.
if exists('current_compiler')
  finish
endif
let current_compiler = 'rgs'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim
CompilerSet makeprg=rgs\ --check\ %:S
CompilerSet errorformat=rgs:\ cannot\ read\ %f\ (%m),rgs:\ %f:%l:\ %m,%I%f:%l:\ hint:\ %m,%f:%l:\ %m,%-G%.%#
let &cpo = s:cpo_save
unlet s:cpo_save
