"""Prints the slowest tests of a ctest run from its JUnit report, and the run's total."""
import sys
import xml.etree.ElementTree as ElementTree


def main(report, count=5):
    try:
        cases = ElementTree.parse(report).getroot().iter("testcase")
    except (OSError, ElementTree.ParseError) as error:
        print(f"No test timings: {error}")
        return
    timings = sorted(((float(case.get("time", 0)), case.get("name"), case.get("status"))
                      for case in cases), reverse=True)
    total = sum(seconds for seconds, _, _ in timings)
    print(f"\n{len(timings)} tests took {total:.0f} s in all. The slowest {min(count, len(timings))}:")
    for seconds, name, status in timings[:count]:
        mark = "" if status in ("run", "passed") else f"  ({status})"
        print(f"  {seconds:7.1f} s  {name}{mark}")


if __name__ == "__main__":
    main(sys.argv[1])
