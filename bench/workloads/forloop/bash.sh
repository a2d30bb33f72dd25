# Integers only in bash: the body multiplies and divides by 3 where the others use 1.5.
r2=0
r3=1
for ((r1 = 1; r1 <= @N@; r1++)); do
  ((r2 += r1))
  ((r3 *= 3))
  ((r3 /= 3))
done
echo " $((r1 - 1))"
echo " $r3"
