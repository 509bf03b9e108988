#!/usr/bin/env python3
"""The calendar's recurrence against python3-dateutil, an independent implementation.

Feeds the helper (first argument) one-hour events with a start, a rule and a duration, and
checks what it prints for each: the dates on which an occurrence begins over ten years, the
RRULE the export writes (read back with dateutil's rrulestr) and the rule the import makes of
that RRULE again. The series dateutil builds for a rule:
  D = DAILY, interval n
  W = WEEKLY, interval n, the weekdays of the digits, WKST the start's weekday (the rule's
      weeks are seven-day blocks from the start)
  M = MONTHLY, interval n, BYMONTHDAY the start's day
  O = MONTHLY, interval n, the ordinal-th weekday (+1..+4, -1), or MO-FR / SA,SU with
      BYSETPOS for a weekday / weekend day
  A = COUNT, B = UNTIL the end of that day
and the event's own start always counts, whether or not the rule picks it.
"""

import datetime
import random
import subprocess
import sys

from dateutil import rrule as du

WINDOW_DAYS = 3653
WEEKDAYS = [du.MO, du.TU, du.WE, du.TH, du.FR, du.SA, du.SU]


def parse_rule(rule):
    """(kind, interval, extra) of a rule text the tests generate; interval 0 never repeats."""
    kind = rule[0]
    if kind in "DM":
        return kind, int(rule[1:]), None
    if kind == "W":
        interval, digits = rule[1:].split("D")
        return kind, int(interval), [d == "1" for d in digits]
    if kind == "O":
        ordinal, day_kind, interval = (int(x) for x in rule[1:].split("/"))
        return kind, interval, (ordinal, day_kind)
    raise ValueError(rule)


def dateutil_rule(start, rule, duration, last):
    """The dateutil series for the rule, or None when it never repeats."""
    kind, interval, extra = parse_rule(rule)
    if interval == 0:
        return None
    arguments = {"dtstart": start, "interval": interval}
    if duration.startswith("A"):
        count = int(duration[1:])
        if count <= 0:
            return None
        arguments["count"] = count
    elif duration.startswith("B"):
        until = datetime.datetime.strptime(duration[1:], "%Y%m%d")
        arguments["until"] = until.replace(hour=23, minute=59, second=59)
    if kind == "D":
        return du.rrule(du.DAILY, **arguments)
    if kind == "W":
        days = [WEEKDAYS[i] for i, on in enumerate(extra) if on]
        if not days:
            return None
        return du.rrule(du.WEEKLY, byweekday=days, wkst=start.weekday(), **arguments)
    if kind == "M":
        return du.rrule(du.MONTHLY, bymonthday=start.day, **arguments)
    ordinal, day_kind = extra
    position = -1 if ordinal == 4 else ordinal + 1
    if day_kind <= 6:
        return du.rrule(du.MONTHLY, byweekday=WEEKDAYS[day_kind](position), **arguments)
    days = WEEKDAYS[:5] if day_kind == 7 else WEEKDAYS[5:]
    return du.rrule(du.MONTHLY, byweekday=days, bysetpos=position, **arguments)


def series_dates(start, series, last):
    dates = {start.date()}
    if series is not None:
        for moment in series:
            if moment.date() > last:
                break
            dates.add(moment.date())
    return sorted(dates)


def hand_picked_cases():
    """Starts on the 29th to 31st, 29 February, month ends and the daylight saving days of
    2010 in Europe/Berlin, each chosen so that its rule picks it."""
    cases = [
        ("20100131 1000", "D1"), ("20100131 1000", "D3"), ("20120229 0900", "D7"),
        ("20101031 0230", "D2"), ("20100328 0230", "D1"), ("20100328 0200", "D5"),
        ("20100301 1000", "W1D1010100"), ("20100303 1000", "W2D1000000"),
        ("20100303 1000", "W2D0010000"), ("20100306 1000", "W3D0000011"),
        ("20100328 0230", "W1D0000001"), ("20101031 0230", "W2D0000001"),
        ("20100331 1000", "W5D1111111"), ("20120229 1000", "W52D0010000"),
        ("20100131 1000", "M1"), ("20100130 1000", "M1"), ("20100129 1000", "M1"),
        ("20120229 1000", "M1"), ("20080229 1000", "M12"), ("20100331 1000", "M2"),
        ("20100331 1000", "M5"), ("20101231 1000", "M120"),
        ("20100328 0230", "O4/6/1"), ("20101031 0230", "O4/6/12"),
        ("20100328 1000", "O4/8/1"), ("20100331 1000", "O4/7/1"),
        ("20100301 1000", "O0/7/1"), ("20100501 1000", "O0/8/1"),
        ("20100502 1000", "O1/8/1"), ("20100508 1000", "O2/8/1"),
        ("20100503 1000", "O0/7/2"), ("20100504 1000", "O1/7/1"),
        ("20100829 1000", "O3/8/1"), ("20100806 1000", "O3/7/3"),
        ("20100129 1000", "O4/4/1"), ("20100131 1000", "O4/6/5"),
        ("20120229 1000", "O4/2/12"), ("20100301 1000", "O0/0/1"),
        ("20100322 1000", "O3/0/1"), ("20100330 1000", "O4/1/7"),
        ("20100930 1000", "O4/3/1"), ("20100331 1000", "O4/2/120"),
        ("20100301 1000", "D0"), ("20100301 1000", "W1D0000000"), ("20100301 1000", "M0"),
        ("20100301 1000", "O0/0/0"),
    ]
    durations = ["N", "A1", "A5", "A0", "A12", "B20100105", "B20110228", "B20150630"]
    return [(start, rule, duration) for start, rule in cases for duration in durations]


def random_cases(count, seed):
    generator = random.Random(seed)
    cases = []
    for _ in range(count):
        start = datetime.datetime(1995, 1, 1) + datetime.timedelta(
            days=generator.randrange(0, 36 * 365), minutes=15 * generator.randrange(0, 96))
        kind = generator.choice("DWMO")
        if kind == "D":
            rule = "D%d" % generator.randrange(1, 367)
        elif kind == "W":
            digits = "".join(generator.choice("01") for _ in range(7))
            rule = "W%dD%s" % (generator.randrange(1, 53), digits)
        elif kind == "M":
            rule = "M%d" % generator.randrange(1, 121)
        else:
            rule = "O%d/%d/%d" % (generator.randrange(0, 5), generator.randrange(0, 9),
                                  generator.randrange(1, 121))
        choice = generator.randrange(3)
        if choice == 0:
            duration = "N"
        elif choice == 1:
            duration = "A%d" % generator.randrange(0, 40)
        else:
            until = start.date() + datetime.timedelta(days=generator.randrange(-30, 5000))
            duration = "B" + until.strftime("%Y%m%d")
        cases.append((start.strftime("%Y%m%d %H%M"), rule, duration))
    return cases


def main():
    helper = sys.argv[1]
    cases = hand_picked_cases() + random_cases(400, 20261216)
    request = "".join("%s|%s|%s|%d\n" % (start, rule, duration, WINDOW_DAYS)
                      for start, rule, duration in cases)
    result = subprocess.run([helper], input=request, capture_output=True, text=True, check=True)
    lines = result.stdout.split("\n")
    failures = []
    for (start_text, rule, duration), line in zip(cases, lines):
        start = datetime.datetime.strptime(start_text, "%Y%m%d %H%M")
        last = start.date() + datetime.timedelta(days=WINDOW_DAYS)
        name = "%s %s %s" % (start_text, rule, duration)
        dates_text, rrule_text, back_rule, back_duration = line.split("\t")
        got = [datetime.datetime.strptime(d, "%Y%m%d").date() for d in dates_text.split()]
        series = dateutil_rule(start, rule, duration, last)
        wanted = series_dates(start, series, last)
        if got != wanted:
            extra = sorted(set(got) - set(wanted))[:5]
            missing = sorted(set(wanted) - set(got))[:5]
            failures.append("%s: dates differ (extra %s, missing %s)" % (name, extra, missing))
            continue
        if series is None:
            if rrule_text:
                failures.append("%s: never repeats, yet exported as %s" % (name, rrule_text))
            continue
        if not rrule_text:
            failures.append("%s: not exported" % name)
            continue
        exported = series_dates(start, du.rrulestr(rrule_text, dtstart=start), last)
        if exported != wanted:
            failures.append("%s: RRULE %s gives other dates" % (name, rrule_text))
            continue
        if (back_rule, back_duration) != (rule, duration):
            failures.append("%s: RRULE %s reads back as %s %s"
                            % (name, rrule_text, back_rule, back_duration))
    if len(lines) < len(cases):
        failures.append("the helper answered %d of %d cases" % (len(lines), len(cases)))
    for failure in failures[:40]:
        print(failure)
    print("%d cases, %d failed" % (len(cases), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
