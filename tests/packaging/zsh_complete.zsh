# Run by editors_test.py: types each given command line into an interactive zsh on a
# pseudo-terminal, presses Tab, and writes the line as completion left it to OUT.
#   zsh -f zsh_complete.zsh OUT FPATH_DIR LINE...
zmodload zsh/zpty
out=$1; dir=$2; shift 2
zpty z zsh -f -i
zpty -w z "PS1='> '; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'dump() { print -r -- "[$BUFFER]" >> '${(q)out}'; BUFFER=; }; zle -N dump; bindkey "^X" dump'
integer n=0
for typed in "$@"; do
  # One line at a time: keys typed ahead of a completion may be dropped.
  zpty -w -n z "$typed"$'\t\x18'
  (( n++ ))
  for i in {1..600}; do
    [[ -f $out && $(wc -l < $out) -ge $n ]] && break
    sleep 0.05
  done
done
zpty -d z
