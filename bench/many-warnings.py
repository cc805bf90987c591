#!/usr/bin/env python3
# Writes a program with 100,000 warnings to the file named: half of them call a deprecated
# routine, half a library one, in routines of 1,000 calls each.
import sys

n, per = 100000, 1000
out = ["program many;",
       "procedure Old; deprecated 'call the routine that replaced this one, which the unit of greetings offers';",
       "begin", "end;", "procedure Lib; library;", "begin", "end;"]
for r in range(n // per):
    out += ["procedure P%d;" % r, "begin"] + ["  Old;" if i % 2 == 0 else "  Lib;" for i in range(per)] + ["end;"]
out += ["begin"] + ["  P%d;" % r for r in range(n // per)] + ["end."]
open(sys.argv[1], "w").write("\n".join(out) + "\n")
