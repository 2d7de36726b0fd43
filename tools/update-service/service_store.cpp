/*
 * Keeps users, their reports and their visibility choices in one SQLite connection. The public
 * methods take mutex_ before touching db_ and run their queries through Statement, while the
 * private helpers Exec and EnsurePreferences rely on the lock their caller already holds. Open has
 * to succeed before the other calls, because it creates the tables they use. Page changes are
 * counted in preferences.changes and hand-overs to the client in preferences.delivered; a
 * difference between the two marks a change as pending.
 */
#include "service_store.h"

#include <sqlite3.h>

#include <ctime>
#include <random>

namespace vq::service {
namespace {

// One prepared statement; every value is bound, never spliced into the SQL.
class Statement {
 public:
  // A failed prepare leaves stmt_ null. The failure surfaces at Step, which then gives
  // SQLITE_ERROR, so callers test only the step result.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the string may be a temporary.
  // Parameters count from 1, but the columns read by Text and Number count from 0.
  Statement& Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, sqlite3_int64 number) {
    sqlite3_bind_int64(stmt_, i, number);
    return *this;
  }
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    // SQLite gives a null pointer for a NULL column, and a std::string must not be built from one.
    return text ? reinterpret_cast<const char*>(text) : "";
  }
  sqlite3_int64 Number(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// IF NOT EXISTS lets Open run this on a database that already holds data. The key on (user, srid)
// is what makes INSERT OR REPLACE overwrite an earlier choice. The defaults of preferences equal
// those of a fresh Customisation, so a row just made by EnsurePreferences reads the same as no
// row.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, created INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY, user TEXT NOT NULL, received INTEGER NOT NULL,"
    " os TEXT, bit TEXT, ver TEXT, hbv INTEGER);"
    "CREATE TABLE IF NOT EXISTS report_programs (report INTEGER NOT NULL REFERENCES reports(id), position INTEGER,"
    " srid TEXT, version TEXT, status TEXT, flags TEXT);"
    "CREATE TABLE IF NOT EXISTS choices (user TEXT NOT NULL, srid TEXT NOT NULL, bits INTEGER NOT NULL,"
    " PRIMARY KEY (user, srid));"
    "CREATE TABLE IF NOT EXISTS preferences (user TEXT PRIMARY KEY, hbv INTEGER NOT NULL DEFAULT -1,"
    " changes INTEGER NOT NULL DEFAULT 0, delivered INTEGER NOT NULL DEFAULT 0, viewed INTEGER NOT NULL DEFAULT 0);";

}  // namespace

ServiceStore::~ServiceStore() { sqlite3_close(db_); }

bool ServiceStore::Open(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it carries the message, and the
    // destructor closes it.
    error = db_ ? sqlite3_errmsg(db_) : "cannot open the database";
    return false;
  }
  if (!Exec(kSchema)) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool ServiceStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool ServiceStore::IsKnownUser(const std::string& id) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT 1 FROM users WHERE id = ?1");
  return query.Bind(1, id).Step() == SQLITE_ROW;
}

std::string ServiceStore::AssignUser() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::lock_guard lock(mutex_);
  for (;;) {
    std::string id;
    // Masking with 15 keeps four bits, one hex digit, so 16 draws make a 64-bit identifier.
    for (int i = 0; i < 16; ++i) id.push_back(kHex[random() & 15]);
    Statement insert(db_, "INSERT OR IGNORE INTO users (id, created) VALUES (?1, ?2)");
    // OR IGNORE turns a clash with an existing id into a finished step that changed no row, so
    // only a change count of 1 proves the id is new. The count belongs to the connection, which is
    // why mutex_ stays held across both calls.
    if (insert.Bind(1, id).Bind(2, static_cast<sqlite3_int64>(std::time(nullptr))).Step() == SQLITE_DONE &&
        sqlite3_changes(db_) == 1)
      return id;
  }
}

bool ServiceStore::AddReport(const Report& report) {
  std::lock_guard lock(mutex_);
  // The report and its program rows are stored together or not at all, so LatestReport cannot find
  // a report with half its programs.
  Exec("BEGIN");
  Statement insert(db_, "INSERT INTO reports (user, received, os, bit, ver, hbv) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.Bind(1, report.user).Bind(2, static_cast<sqlite3_int64>(std::time(nullptr)));
  insert.Bind(3, report.os).Bind(4, report.bit).Bind(5, report.ver).Bind(6, report.hbv);
  bool ok = insert.Step() == SQLITE_DONE;
  // Read before the loop: each program row inserted there replaces the connection's last rowid.
  const sqlite3_int64 id = sqlite3_last_insert_rowid(db_);
  for (std::size_t i = 0; ok && i < report.programs.size(); ++i) {
    Statement program(db_, "INSERT INTO report_programs VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The index is kept as the position because LatestReport sorts by it to give the programs back
    // in the order they were sent.
    program.Bind(1, id).Bind(2, static_cast<sqlite3_int64>(i));
    for (int j = 0; j < 4; ++j) program.Bind(3 + j, report.programs[i][j]);
    ok = program.Step() == SQLITE_DONE;
  }
  Exec(ok ? "COMMIT" : "ROLLBACK");
  return ok;
}

bool ServiceStore::LatestReport(const std::string& user, Report& report) {
  std::lock_guard lock(mutex_);
  // Sorting by id instead of received picks the later of two reports that arrived within the same
  // second.
  Statement query(db_, "SELECT id, os, bit, ver, hbv FROM reports WHERE user = ?1 ORDER BY id DESC LIMIT 1");
  if (query.Bind(1, user).Step() != SQLITE_ROW) return false;
  report = Report{user, query.Text(1), query.Text(2), query.Text(3), static_cast<int>(query.Number(4)), {}};
  Statement programs(db_, "SELECT srid, version, status, flags FROM report_programs WHERE report = ?1 ORDER BY position");
  programs.Bind(1, query.Number(0));
  while (programs.Step() == SQLITE_ROW)
    report.programs.push_back({programs.Text(0), programs.Text(1), programs.Text(2), programs.Text(3)});
  return true;
}

int ServiceStore::ReportCount() {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT COUNT(*) FROM reports");
  return query.Step() == SQLITE_ROW ? static_cast<int>(query.Number(0)) : 0;
}

// Call with mutex_ held; std::mutex is not recursive, so locking again here would deadlock. An
// existing row is left as it is.
bool ServiceStore::EnsurePreferences(const std::string& user) {
  Statement insert(db_, "INSERT OR IGNORE INTO preferences (user) VALUES (?1)");
  return insert.Bind(1, user).Step() == SQLITE_DONE;
}

bool ServiceStore::LoadCustomisation(const std::string& user, Customisation& customisation) {
  std::lock_guard lock(mutex_);
  customisation = Customisation{};
  Statement preferences(db_, "SELECT hbv, changes, delivered, viewed FROM preferences WHERE user = ?1");
  const int step = preferences.Bind(1, user).Step();
  if (step == SQLITE_ROW) {
    customisation.hbv = static_cast<int>(preferences.Number(0));
    customisation.changes = preferences.Number(1);
    customisation.delivered = preferences.Number(2);
    customisation.viewed = preferences.Number(3);
  } else if (step != SQLITE_DONE) {
    return false;
  }
  Statement choices(db_, "SELECT srid, bits FROM choices WHERE user = ?1 ORDER BY srid");
  choices.Bind(1, user);
  // Keeps the last step result, since the loop also ends on an error; customisation may then hold
  // only part of the choices and the result is false.
  int row;
  while ((row = choices.Step()) == SQLITE_ROW) customisation.bits[choices.Text(0)] = static_cast<int>(choices.Number(1));
  return row == SQLITE_DONE;
}

int MergeTrackBits(int stored, int change) {
  constexpr int kTracks[] = {1 | 2 | 4, 8 | 16 | 32};
  int merged = 0;
  // With stored 9 (1|8) and change 2, the stable track takes 2 from the change, the beta track
  // keeps 8, and the result is 10. A change of 0 leaves the stored bits alone.
  for (const int track : kTracks) merged |= (change & track ? change : stored) & track;
  return merged;
}

bool ServiceStore::StoreCustomisation(const std::string& user, const std::map<std::string, int>& bits, int hbv,
                                      bool announce) {
  std::lock_guard lock(mutex_);
  Exec("BEGIN");
  // The updates of hbv and changes below touch only an existing row, so it has to be there first.
  bool ok = EnsurePreferences(user);
  bool differs = false;
  for (auto it = bits.begin(); ok && it != bits.end(); ++it) {
    Statement old(db_, "SELECT bits FROM choices WHERE user = ?1 AND srid = ?2");
    const int step = old.Bind(1, user).Bind(2, it->first).Step();
    const bool known = step == SQLITE_ROW;
    // A program without a stored choice takes the given bits whole, as there is nothing to merge
    // with.
    const int merged = known ? MergeTrackBits(static_cast<int>(old.Number(0)), it->second) : it->second;
    // Compared with the merged value, not the incoming one: 2 sent over a stored 10 merges to 10
    // and counts as no difference.
    differs = differs || !known || old.Number(0) != merged;
    Statement store(db_, "INSERT OR REPLACE INTO choices (user, srid, bits) VALUES (?1, ?2, ?3)");
    ok = store.Bind(1, user).Bind(2, it->first).Bind(3, static_cast<sqlite3_int64>(merged)).Step() == SQLITE_DONE;
  }
  if (ok && hbv != -1) {
    Statement old(db_, "SELECT hbv FROM preferences WHERE user = ?1");
    differs = differs || old.Bind(1, user).Step() != SQLITE_ROW || old.Number(0) != hbv;
    Statement store(db_, "UPDATE preferences SET hbv = ?2 WHERE user = ?1");
    ok = store.Bind(1, user).Bind(2, static_cast<sqlite3_int64>(hbv)).Step() == SQLITE_DONE;
  }
  // One call raises the count by at most one, however many programs changed.
  if (ok && announce && differs) {
    Statement count(db_, "UPDATE preferences SET changes = changes + 1 WHERE user = ?1");
    ok = count.Bind(1, user).Step() == SQLITE_DONE;
  }
  Exec(ok ? "COMMIT" : "ROLLBACK");
  return ok;
}

bool ServiceStore::MarkDelivered(const std::string& user, long long changes) {
  std::lock_guard lock(mutex_);
  // MAX keeps the count from going back when answers finish out of order: 3 followed by 2 stays 3.
  Statement update(db_, "UPDATE preferences SET delivered = MAX(delivered, ?2) WHERE user = ?1");
  return update.Bind(1, user).Bind(2, static_cast<sqlite3_int64>(changes)).Step() == SQLITE_DONE;
}

bool ServiceStore::MarkViewed(const std::string& user, long long when) {
  std::lock_guard lock(mutex_);
  if (!EnsurePreferences(user)) return false;
  Statement update(db_, "UPDATE preferences SET viewed = ?2 WHERE user = ?1");
  return update.Bind(1, user).Bind(2, static_cast<sqlite3_int64>(when)).Step() == SQLITE_DONE;
}

}  // namespace vq::service
