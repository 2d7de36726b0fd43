// Short builders of the update records for tests of the parts that read and change them.
#pragma once

#include "pipeline/update_records.h"

namespace vq::testing {

// An offered update of installed version "1.0".
inline UpdateResult OfferedUpdate(Text name, Text id, Text upVersion, int isBeta = 0, int state = ShowAllVersions) {
  UpdateResult r;
  r.Version = u"1.0";
  r.Name = std::move(name);
  r.UpVersion = std::move(upVersion);
  r.ID = std::move(id);
  r.IsBeta = isBeta;
  r.State = state;
  return r;
}

inline HiddenVersionEntry HiddenEntry(Text name, Text stab = {}, int stabSet = 0, Text beta = {}, int betaSet = 0) {
  HiddenVersionEntry e;
  e.Name = std::move(name);
  e.StabVersion = std::move(stab);
  e.StabSet = stabSet;
  e.BetaVersion = std::move(beta);
  e.BetaSet = betaSet;
  return e;
}

}  // namespace vq::testing
