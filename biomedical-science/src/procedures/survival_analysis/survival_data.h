// The survival data every survival procedure shares: the check of times and event indicators,
// the event-time table (time, number at risk, number of events), the constant-hazard rate of one
// group, and the exact one half the Kaplan-Meier median is compared with.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/framework.h"

namespace bms {

// Checks one group's times and indicators and returns the tuple (times as floats, indicators as
// ints). `label` names the group inside the parentheses of the length refusal.
PyResult _times_events_check(const PyValue& times, const PyValue& events, std::string_view label);

// The two lists of a checked tuple, as `times, events = _times_events_check(...)` unpacks them.
ov::py::Result<std::pair<PyValue, PyValue>> unpack_checked(const PyValue& checked);

// The list of (u, n, d) tuples, one per distinct event time u in ascending order: n subjects with
// a time of at least u (a censoring at u counts as at risk), d events at exactly u. Takes the
// lists _times_events_check returned; data without events give an empty list.
PyResult _km_table(const PyValue& times, const PyValue& events);

// One row of the table, read back as (u, n, d) with n and d as machine integers for the callers
// that need them as counts; u, n and d stay runtime values too.
struct KmRow {
  PyValue u, n, d;
};
ov::py::Result<std::vector<KmRow>> km_rows(const PyValue& table);

// The maximum-likelihood hazard of an exponential model: events / fsum(times), as a float.
PyResult _exp_hazard(const PyValue& times, const PyValue& events);

// A new exact Fraction 1/2 at every call.
PyResult half_fraction_init();

}  // namespace bms
