" Vim syntax file
" Language:    RGS script (run by rgs)
" Maintainer:  rgs maintainers
"
" rgs reads a script one line at a time: leading blanks dropped, the first word taken in any
" letter case and looked up among the 52 command words (any word that begins with FOR is the
" loop command). A line whose first word is no command does nothing, so scripts write their
" remarks that way (REM ...). Words are separated by blanks only, and each command gives its
" words fixed roles: a register, a number, a label, or text to the end of the line.

if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

" The command words by the roles of the words after them (FOR[^\x20]* stands for every
" word that begins with FOR). N: a numeric register (0 to 9), S: a string register (a, b,
" c), V: a number, L: a label, O: a string register or a plain word, T: text to the end
" of the line.
let s:shapes = {
      \ 'N V': 'SET INC DEC MUL DIV EXP BASELOG',
      \ 'N': 'NEG ABS INT ROUND SINE COSINE TANGENT LOG RAND DISPNUM',
      \ 'V': 'RSEED DELAY',
      \ 'N N': 'ADDREG SUBREG MULREG DIVREG COPY SWAP GETPOS',
      \ 'V V': 'CURPOS',
      \ 'N V L': 'WHILE',
      \ 'N V V': 'FOR[^\x20]*',
      \ 'L N': 'NEXT',
      \ 'I V L': 'IF',
      \ 'S L T': 'IFSTR',
      \ 'L': 'GOTO',
      \ 'S T': 'SETSTR APPEND PREPEND GETSTR',
      \ 'N T': 'GETNUM',
      \ 'R T': 'GETKEY',
      \ 'S S': 'ADDSTR COPYSTR',
      \ 'S': 'DISPSTR',
      \ 'O O': 'SWAPSTR',
      \ 'O N O': 'SNSSET SNSDISP',
      \ 'T': 'DISPLAY EXEC',
      \ '': 'BEEP ALERT CLR RESET STOP',
      \ }

" What each role looks like, as Vim patterns; I is IF's register, read as a number, and R
" GETKEY's register of either kind.
let s:roles = {
      \ 'N': [['rgsRegister', '[0-9]']],
      \ 'S': [['rgsRegister', '[abc]']],
      \ 'R': [['rgsRegister', '[0-9abc]']],
      \ 'I': [['rgsRegister', '\%(10\|[0-9]\)']],
      \ 'V': [['rgsNumber', '-\=\%(\d\+\.\=\d*\|\.\d\+\)']],
      \ 'L': [['rgsLabel', '[^ ]\+']],
      \ 'O': [['rgsText', '[^ ]\+'], ['rgsRegister', '[abc]']],
      \ 'T': [['rgsText', '.\+']],
      \ }

" A remark: the whole line. Every item below that starts in the first column wins over it,
" as Vim prefers the item defined last.
syntax match rgsRemark '^.*$'

" Each command word leads through its operands, one word after another: the blanks before
" the word of position i of shape n are rgsGap_n_i, the word is of one of the groups
" rgsKIND_n_i (linked to rgsKIND), and a word of no kind of its own there (rgsWord_n_i)
" keeps the chain going. Returns the name of the gap, '' past the last word.
function! s:Position(n, roles, i)
  if a:i >= len(a:roles)
    return ''
  endif
  let next = s:Position(a:n, a:roles, a:i + 1)
  let after = next ==# '' ? '' : ' nextgroup=' . next
  let words = []
  for [group, word] in [['rgsWord', '[^ ]\+']] + s:roles[a:roles[a:i]]
    let name = group . '_' . a:n . '_' . a:i
    execute 'syntax match ' . name . ' #\c' . word . '\%( \|$\)\@=# contained' . after
    if group !=# 'rgsWord'
      execute 'hi def link ' . name . ' ' . group
    endif
    call add(words, name)
  endfor
  let gap = 'rgsGap_' . a:n . '_' . a:i
  execute 'syntax match ' . gap . ' # \+# contained nextgroup=' . join(words, ',')
  return gap
endfunction

let s:n = 0
for [s:shape, s:words] in items(s:shapes)
  let s:n += 1
  let s:next = s:Position(s:n, split(s:shape), 0)
  let s:chain = s:next ==# '' ? '' : ' nextgroup=' . s:next
  execute 'syntax match rgsCommand #\c^ *\%(' . join(split(s:words), '\|') . '\)\%( \|$\)\@=#' . s:chain
  if s:words =~# '^FOR'
    " FOR glued to a label at the start of the line, as NEXT looks for it: a marker too.
    execute 'syntax match rgsMarker #\C^FOR[^ ]*#' . s:chain
  endif
endfor

" Marker lines that jumps look for exactly as written: LBL or DO glued to a label, the
" whole line.
syntax match rgsMarker '\C^\%(LBL\|DO\)[^ ]\+$'

hi def link rgsRemark   Comment
hi def link rgsCommand  Statement
hi def link rgsMarker   Label
hi def link rgsLabel    Label
hi def link rgsRegister Identifier
hi def link rgsNumber   Number
hi def link rgsText     String

delfunction s:Position
unlet s:shapes s:roles s:n s:shape s:words s:next s:chain
let b:current_syntax = 'rgs'
let &cpo = s:cpo_save
unlet s:cpo_save
