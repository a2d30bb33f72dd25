#!/usr/bin/env python3
# Writes numeric/soft_constants.cpp: the bits of 2/pi, pi/2 and ln 2 that the software
# extended format's functions need, computed here with Python's exact integers.
import sys

def arctan_inverse(n, bits):
    # arctan(1/n) * 2^bits, by its series; every term is truncated, each by < 1.
    one = 1 << bits
    power = one // n
    total, k, sign = 0, 1, 1
    while power:
        total += sign * (power // k)
        power //= n * n
        k += 2
        sign = -sign
    return total

def atanh_inverse(n, bits):
    # atanh(1/n) * 2^bits.
    one = 1 << bits
    power = one // n
    total, k = 0, 1
    while power:
        total += power // k
        power //= n * n
        k += 2
    return total

GUARD = 64
TABLE_WORDS = 262
bits = TABLE_WORDS * 64 + GUARD
pi = 16 * arctan_inverse(5, bits) - 4 * arctan_inverse(239, bits)  # pi * 2^bits
two_over_pi = (2 << (2 * bits)) // pi                                # (2/pi) * 2^bits
fraction = two_over_pi >> GUARD                                       # 2/pi < 1: all fraction bits
words = [(fraction >> (64 * (TABLE_WORDS - 1 - i))) & (2**64 - 1) for i in range(TABLE_WORDS)]

def rounded(value, scale_bits, keep):
    # The top `keep` bits of value / 2^scale_bits, rounded to nearest.
    drop = scale_bits - keep
    return (value + (1 << (drop - 1))) >> drop

half_pi = rounded(pi, bits + 1, 127)         # pi/2 = m * 2^-127, m in [2^127, 2^128)
ln2 = 2 * atanh_inverse(3, bits)             # ln 2 = 2 atanh(1/3)
ln2_m = rounded(ln2, bits, 128)              # ln 2 = m * 2^-128
assert half_pi >> 127 == 1 and ln2_m >> 127 == 1

def u128(v):
    return "MakeU128(0x%016XULL, 0x%016XULL)" % (v >> 64, v & (2**64 - 1))

out = []
out.append("// The constants of the software extended format's functions (contract/soft_constants.py).")
out.append('#include "contract/soft_constants.h"')
out.append("")
out.append("// The bits of 2/pi after the point, most significant first.")
out.append("const uint64_t kTwoOverPiBits[kTwoOverPiWords] = {")
for i in range(0, TABLE_WORDS, 3):
    out.append("    " + " ".join("0x%016XULL," % w for w in words[i:i + 3]))
out.append("};")
out.append("")
out.append("const unsigned __int128 kHalfPiBits = %s;  // pi/2 * 2^127" % u128(half_pi))
out.append("const unsigned __int128 kLn2Bits = %s;     // ln 2 * 2^128" % u128(ln2_m))
sys.stdout.write("\n".join(out) + "\n")
