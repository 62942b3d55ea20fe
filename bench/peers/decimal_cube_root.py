#!/usr/bin/env python3
"""The Python peer: the cube root of a whole number with N digits after the
comma, truncated, computed with the standard decimal module.

    decimal_cube_root.py N [RADICAND]      RADICAND: a whole number below 10^308, default 2

Newton's iteration y := (2y + a/y^2)/3 runs with the working precision doubled
at each turn, up to a little more than the digits asked for. The truncated
root D is then checked exactly, D^3 <= a*1000^N < (D+1)^3, and moved by a unit
when the guard digits were not enough (a run of nines or zeros at the cut).
"""
import sys
from decimal import MAX_EMAX, MIN_EMIN, Context, Decimal, Inexact, ROUND_FLOOR, localcontext

GUARD = 10  # working digits beyond the N + integer digits kept


def root_digits(a: int, n: int) -> str:
    """D = floor(cbrt(a * 1000^n)), as decimal digits."""
    if a == 0:
        return "0"
    integer_digits = len(str(a)) // 3 + 1
    target = integer_digits + n + GUARD

    # Precisions from the float start upwards, each a little over half the next.
    precisions = [target]
    while precisions[-1] > 30:
        precisions.append(precisions[-1] // 2 + 2)
    precisions.reverse()

    y = Decimal(float(a) ** (1.0 / 3.0))
    da = Decimal(a)
    for prec in precisions:
        with localcontext(Context(prec=prec, Emax=MAX_EMAX, Emin=MIN_EMIN)):
            y = (2 * y + da / (y * y)) / 3

    # Exponents as large as the digits asked for: the default range ends at
    # 10^999999.
    with localcontext(Context(prec=target + 2, rounding=ROUND_FLOOR, Emax=MAX_EMAX, Emin=MIN_EMIN)):
        d = y.scaleb(n).quantize(Decimal(1))
    # Exact integer arithmetic from here on: any rounding would be a fault.
    with localcontext(Context(prec=3 * (target + 2), traps=[Inexact], Emax=MAX_EMAX, Emin=MIN_EMIN)):
        x = da.scaleb(3 * n)
        for _ in range(3):
            if d * d * d > x:
                d -= 1
            elif (d + 1) * (d + 1) * (d + 1) <= x:
                d += 1
            else:
                break
        else:
            raise ArithmeticError("Newton's iteration missed the root")
    return str(d)


def with_comma(digits: str, n: int) -> str:
    if n == 0:
        return digits
    if len(digits) > n:
        return digits[:-n] + "," + digits[-n:]
    return "0," + digits.rjust(n, "0")


def main(argv: list[str]) -> int:
    if not 2 <= len(argv) <= 3 or not all(s.isdigit() and s.isascii() for s in argv[1:]):
        print("usage: decimal_cube_root.py N [RADICAND]   (whole numbers)", file=sys.stderr)
        return 2
    n = int(argv[1])
    a = int(argv[2]) if len(argv) == 3 else 2
    sys.stdout.write(with_comma(root_digits(a, n), n) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
