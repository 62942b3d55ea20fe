\\ The PARI/GP peer: the cube root of 2 with N digits after the comma,
\\ truncated, from sqrtn at a real precision a little above the digits asked.
\\
\\   gp -q -f -s 4000000000 call-N.gp      where call-N.gp holds  n = N; read("cube_root.gp")
\\
\\ Prints the root's digits without the comma (floor(cbrt(2) 10^N)); compare.sh
\\ compares them with GMP's with its comma taken out.
default(realprecision, n + 30);
print(floor(sqrtn(2, 3) * 10^n));
quit
