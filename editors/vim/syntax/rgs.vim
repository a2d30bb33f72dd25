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

let s:all = []
for [s:shape, s:words] in items(s:shapes)
  let s:alternatives = '\%(' . join(split(s:words), '\|') . '\)'
  call add(s:all, s:alternatives)
  let s:position = 0
  for s:role in split(s:shape)
    " The word at this position: after the command word and the words before it.
    let s:before = '\%(^ *' . s:alternatives . repeat(' \+[^ ]\+', s:position) . ' \+\)\@<='
    for [s:group, s:word] in s:roles[s:role]
      execute 'syntax match ' . s:group . ' #\c' . s:before . s:word . '\%( \|$\)\@=#'
    endfor
    let s:position += 1
  endfor
endfor
execute 'syntax match rgsCommand #\c^ *\%(' . join(s:all, '\|') . '\)\%( \|$\)\@=#'

" Marker lines, which jumps look for exactly as written: LBL or DO glued to a label as the
" whole line, FOR glued to a label at the start of the loop's first line.
syntax match rgsMarker '\C^\%(LBL\|DO\)[^ ]\+$'
syntax match rgsMarker '\C^FOR[^ ]*'

hi def link rgsRemark   Comment
hi def link rgsCommand  Statement
hi def link rgsMarker   Label
hi def link rgsLabel    Label
hi def link rgsRegister Identifier
hi def link rgsNumber   Number
hi def link rgsText     String

unlet s:shapes s:roles s:all s:shape s:words s:alternatives s:position s:role s:before s:group s:word
let b:current_syntax = 'rgs'
let &cpo = s:cpo_save
unlet s:cpo_save
