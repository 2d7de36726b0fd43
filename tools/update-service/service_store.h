// The reference service's state in SQLite: the users it has assigned identifiers to and every
// report (machine description and matched programs) it has received.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace vq::service {

struct Report {
  std::string user;
  std::string os, bit, ver;
  int hbv = 0;
  std::vector<std::array<std::string, 4>> programs;  // srid, version, status, flags
};

// A user's visibility choices: VisibilityBits per program identifier and whether beta updates
// are shown, as the results page or the client's push left them.
struct Customisation {
  std::map<std::string, int> bits;  // srid -> bits
  int hbv = -1;                     // 1 beta shown, 0 only stable; -1 never chosen
  long long changes = 0;            // page changes made so far
  long long delivered = 0;          // the count of changes the client has been given
  long long viewed = 0;             // when the results page was last requested (seconds since 1970)
  bool Pending() const { return changes != delivered; }
};

// The bits a change leaves: each track (stable 1|2|4, beta 8|16|32) that `change` carries
// replaces the stored one; a track it does not carry keeps its stored bits. A push carries
// only the tracks whose visibility changed.
int MergeTrackBits(int stored, int change);

class ServiceStore {
 public:
  ServiceStore() = default;
  ~ServiceStore();
  ServiceStore(const ServiceStore&) = delete;
  ServiceStore& operator=(const ServiceStore&) = delete;

  // Opens (creating) the database; ":memory:" keeps it in memory. False with a reason.
  bool Open(const std::string& path, std::string& error);

  bool IsKnownUser(const std::string& id);
  // A new identifier: 16 random lower-case hex digits, recorded as a user.
  std::string AssignUser();
  bool AddReport(const Report& report);
  // The latest report of a user; false when there is none.
  bool LatestReport(const std::string& user, Report& report);
  int ReportCount();

  // Empty choices when the user has made none.
  bool LoadCustomisation(const std::string& user, Customisation& customisation);
  // Merges the bits of the given programs into the stored ones (MergeTrackBits) and stores
  // `hbv` unless it is -1. With `announce` (a change made on the page) and anything different
  // from what was stored, the change awaits delivery.
  bool StoreCustomisation(const std::string& user, const std::map<std::string, int>& bits, int hbv, bool announce);
  // The client has been given the changes up to `changes`.
  bool MarkDelivered(const std::string& user, long long changes);
  bool MarkViewed(const std::string& user, long long when);

 private:
  bool Exec(const char* sql);
  bool EnsurePreferences(const std::string& user);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace vq::service
