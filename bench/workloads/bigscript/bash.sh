# The filler sits in a block that never runs.
r1=0
if false; then
@FILLER@
fi
while :; do
  ((r1 += 1))
  ((r1 == @N@)) && break
done
echo " $r1"
