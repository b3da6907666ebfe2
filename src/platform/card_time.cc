// A card's test time (tervolin/card_time.h): TestTimeOf, TimeInRange, the
// padded text, CheckTestTime (the calendar rule of platform/calendar.h) and
// IsAheadOfClock (calendar arithmetic of std::chrono, local time of
// localtime_r).
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/calendar.h"
#include "tervolin/card_time.h"

namespace tervolin {
namespace {

namespace chr = std::chrono;

constexpr const char* kMonths[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

std::string DateText(const TestTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

// Seconds since 1970-01-01 00:00 of a civil time, no zone applied.
long long CivilSeconds(const TestTime& t) {
  const chr::sys_days day{chr::year{t.year} / chr::month{static_cast<unsigned>(t.month)} /
                          chr::day{static_cast<unsigned>(t.day)}};
  return static_cast<long long>(day.time_since_epoch().count()) * 86400 + t.hour * 3600LL +
         t.minute * 60LL + t.second;
}

}  // namespace

TestTime TestTimeOf(const GTDATA& packet) {
  return {2000 + packet.Year, packet.Month, packet.Day, packet.Hour, packet.Minute, packet.Second};
}

bool TimeInRange(const GTDATA& p) {
  return p.Year <= 99 && p.Month <= 12 && p.Day <= 31 && p.Hour <= 23 && p.Minute <= 59 &&
         p.Second <= 59;
}

std::string PaddedTimeText(const TestTime& t) {
  char text[80];  // room for any int, though a card's parts have two or four digits
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::string PaddedTimeText(const GTDATA& packet) {
  std::string text = PaddedTimeText(TestTimeOf(packet));
  // A year byte above 99 follows the "20" whole ("20150-..."), as the card
  // tables' texts have always had it.
  if (packet.Year > 99) text.replace(0, 4, "20" + std::to_string(packet.Year));
  return text;
}

Status CheckTestTime(const TestTime& t) {
  const std::string date = DateText(t);
  if (t.year < 1 || t.year > 9999) {
    return Status::InvalidArgument(date + " is not a day: the year " + std::to_string(t.year));
  }
  if (t.month < 1 || t.month > 12) {
    return Status::InvalidArgument(date + " is not a day: there is no month " +
                                   std::to_string(t.month));
  }
  const int days = DaysInMonth(t.year, t.month);
  if (t.day < 1) return Status::InvalidArgument(date + " is not a day: there is no day 0");
  if (t.day > days) {
    return Status::InvalidArgument(date + " is not a day: " + kMonths[t.month - 1] + " " +
                                   std::to_string(t.year) + " has " + std::to_string(days) +
                                   " days");
  }
  if (!IsRealMoment(t.year, t.month, t.day, t.hour, t.minute, t.second)) {
    char clock[64];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return Status::InvalidArgument(date + " " + clock + " is not a time of day");
  }
  return Status::Ok();
}

bool IsAheadOfClock(const TestTime& t, std::time_t now) {
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return false;
  const TestTime clock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
  return CivilSeconds(t) - CivilSeconds(clock) > 86400;
}

}  // namespace tervolin
