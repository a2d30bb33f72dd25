" Run by editors_test.py in vim -u NONE -es: for every file in the argument list, its
" file type and the syntax group of every character of every line, as JSON in g:out.
filetype plugin on
syntax on
let s:result = {}
for s:file in argv()
  execute 'edit ' . fnameescape(s:file)
  let s:lines = []
  for s:lnum in range(1, line('$'))
    call add(s:lines, map(range(1, strlen(getline(s:lnum))),
          \ {_, col -> synIDattr(synID(s:lnum, col, 1), 'name')}))
  endfor
  let s:result[fnamemodify(s:file, ':p')] = {'filetype': &filetype, 'groups': s:lines, 'makeprg': &makeprg}
endfor
call writefile([json_encode(s:result)], g:out)
qall!
