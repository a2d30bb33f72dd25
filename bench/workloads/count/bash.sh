# The counting loop; bash counts in integers.
r1=0
while :; do
  ((r1 += 1))
  ((r1 == @N@)) && break
done
echo " $r1"
