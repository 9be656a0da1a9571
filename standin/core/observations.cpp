// The process-wide observation set (see observations.hpp).
#include "observations.hpp"

#include "calendar.hpp"

#include <cmath>

namespace standin {

int64_t observation_key(int32_t satNum, int32_t senNum, double t, std::string &why) {
    if (satNum < 0 || satNum > 9999999) return why = "satellite number " + std::to_string(satNum) + " outside 0..9999999", -1;
    if (senNum < 0 || senNum > 999) return why = "sensor number " + std::to_string(senNum) + " outside 0..999", -1;
    if (!std::isfinite(t) || std::fabs(t) > 1.0e7) return why = "observation time out of range", -1;
    const double whole = std::floor(t);
    int64_t day = static_cast<int64_t>(whole);
    int64_t micro = std::llround((t - whole) * 1.0e6);
    // Rounding can reach a full day: t = 2.9999996 gives whole 2 and llround(999999.6) = 1000000,
    // which carries to micro 0 on day 3.
    if (micro >= 1000000) {
        micro -= 1000000;
        day += 1;
    }
    // Only the day of year enters the key; the year is dropped.
    const int64_t doy = date_of(day).doy;
    return doy * 10000000000000000LL + micro * 10000000000LL + int64_t{satNum} * 1000 + senNum;
}

// A new key takes the next sequence number, so iterating bySeq_ gives read order; both maps always
// hold the same entries.
bool ObservationSet::add(const Observation &o) {
    if (seqOfKey_.count(o.key)) return false;
    const uint64_t seq = next_++;
    bySeq_.emplace(seq, o);
    seqOfKey_.emplace(o.key, seq);
    return true;
}

Observation *ObservationSet::find(int64_t key) {
    auto it = seqOfKey_.find(key);
    // The pointer stays valid until that observation is removed or the set cleared, since std::map
    // does not move its elements.
    return it == seqOfKey_.end() ? nullptr : &bySeq_.at(it->second);
}

bool ObservationSet::remove(int64_t key) {
    auto it = seqOfKey_.find(key);
    if (it == seqOfKey_.end()) return false;
    bySeq_.erase(it->second);
    seqOfKey_.erase(it);
    return true;
}

// A single pass over bySeq_ drops each matching observation from both maps.
void ObservationSet::remove_group(int32_t gid) {
    for (auto it = bySeq_.begin(); it != bySeq_.end();) {
        if (it->second.gid == gid) {
            seqOfKey_.erase(it->second.key);
            it = bySeq_.erase(it);
        } else {
            ++it;
        }
    }
}

// next_ is kept, so numbers given after clearing still rise.
void ObservationSet::clear() {
    bySeq_.clear();
    seqOfKey_.clear();
}

std::vector<const Observation *> ObservationSet::in_read_order() const {
    std::vector<const Observation *> v;
    v.reserve(bySeq_.size());
    for (const auto &e : bySeq_) v.push_back(&e.second);
    return v;
}

std::vector<const Observation *> ObservationSet::in_read_order(int32_t gid) const {
    std::vector<const Observation *> v;
    for (const auto &e : bySeq_)
        if (e.second.gid == gid) v.push_back(&e.second);
    return v;
}

ObservationSet &observations() {
    // Never destroyed, like the journal: library files may still call in at exit.
    static ObservationSet *set = new ObservationSet;
    return *set;
}

} // namespace standin
