// The reference service's state in SQLite: the users it has assigned identifiers to and every
// report (machine description and matched programs) it has received.
#pragma once

#include <array>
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

 private:
  bool Exec(const char* sql);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace vq::service
