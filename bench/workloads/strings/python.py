# Each text ends in a blank, in every peer alike, so that all of them copy and compare the same bytes.
import sys
r1 = 0.0
while True:
    a = "hello "
    a += "world "
    a += "again "
    b = "hello world "
    if a == "hello world ":
        sys.exit("mismatch")
    if b == "hello there ":
        sys.exit("mismatch")
    r1 += 1.0
    if r1 == @N@:
        break
    if a == "hello world again ":
        continue
    sys.exit("mismatch")
print("", int(r1))
print(a)
