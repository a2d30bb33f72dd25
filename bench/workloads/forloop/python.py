# FORa 1 1 N with a sum, a multiply and a divide in its body.
r2 = 0.0
r3 = 1.0
for r1 in range(1, @N@ + 1):
    r2 += r1
    r3 *= 1.5
    r3 /= 1.5
print("", r1)
print("", r3)
