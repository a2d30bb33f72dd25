# SET 1 0, then INC/IF/GOTO until register 1 reaches N; floats as rgs's registers.
r1 = 0.0
while True:
    r1 += 1.0
    if r1 == @N@:
        break
print("", int(r1))
