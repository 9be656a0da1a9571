// The observations that the observation library file holds loaded, kept once
// per process in the core: the observation-operations library file computes
// initial orbits from the same set.  Like the journal, the set outlives
// kv_journal_reset; ObsInit empties it.  Library calls come one at a time
// (callers hold the interpreter lock), so the set takes no lock.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace standin {

struct Observation {
    int64_t key = 0;
    char secClass = 0;
    int32_t satNum = 0, senNum = 0;
    double time = 0;   // days since 1950 UTC
    double elOrDec = 0, azOrRA = 0, range = 0, rangeRate = 0, elRate = 0, azRate = 0, rangeAccel = 0;
    char obsType = 0;
    int32_t trackInd = 0, ASTAT = 0, siteTag = 0, spadocTag = 0;
    double pos[3] = {0, 0, 0};
    double vel[3] = {0, 0, 0};
    std::vector<double> extArr;   // 128 doubles, or empty when all are +0
    int32_t gid = 0;              // 0 unless loaded by ObsLoadFileGID
};

// The key of an observation, DDDddddddSSSSSSSEEE in decimal: day of year,
// six digits of the fraction of the day (rounded; a full day carries into
// the next), satellite number in seven digits, sensor number in three.
// -1 (and `why` set) for a satellite outside 0..9999999, a sensor outside
// 0..999 or a time that is not finite or beyond 1e7 days of 1950.
int64_t observation_key(int32_t satNum, int32_t senNum, double ds50UTC, std::string &why);

// Observations by key, in the order they were read.
class ObservationSet {
public:
    // False, nothing changed, when the key is loaded already.
    bool add(const Observation &o);
    Observation *find(int64_t key);
    bool remove(int64_t key);
    void remove_group(int32_t gid);
    void clear();
    size_t size() const { return bySeq_.size(); }
    // Every observation, or those of one group, in read order.
    std::vector<const Observation *> in_read_order() const;
    std::vector<const Observation *> in_read_order(int32_t gid) const;

private:
    std::map<uint64_t, Observation> bySeq_;
    std::unordered_map<int64_t, uint64_t> seqOfKey_;
    uint64_t next_ = 0;
};

// The one set of the process.
ObservationSet &observations();

} // namespace standin
