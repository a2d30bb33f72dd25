" RGS scripts: a name ending in .rgs in any letter case, or a first line that runs rgs
" (#!/usr/bin/env rgs).
autocmd BufNewFile,BufRead *.[rR][gG][sS] setfiletype rgs
autocmd BufNewFile,BufRead * if getline(1) =~# '^#!.*[/ ]rgs\%([ \t\r]\|$\)' | setfiletype rgs | endif
