# The filler sits in a block that never runs: Python reads it once, when it compiles.
r1 = 0.0
r5 = 0.0
r6 = 0.0
if False:
@FILLER@
while True:
    r1 += 1.0
    if r1 == @N@:
        break
print("", int(r1))
