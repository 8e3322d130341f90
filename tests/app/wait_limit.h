// How long the window tests wait for something before they call it a failure. The limit
// is generous on purpose: the tests share the machine with builds and other suites, and
// every wait ends as soon as its condition holds, so a quiet machine never waits it out.
#pragma once

#include <QTest>

inline constexpr int kWaitMs = 120000;

#define QTRY_VERIFY_LONG(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kWaitMs)
#define QTRY_COMPARE_LONG(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, kWaitMs)
