/*
 * Builds the read-only record list: read() runs GpsDataParser on the file, converts each raw
 * record in order with GyroInfo::from and hands them to the constructor, which moves them into a
 * const vector behind a shared_ptr that every copy of the list shares. at() hands out aliasing
 * pointers into that vector.
 */
#include "GyroInfoList.h"

#include <algorithm>

#include "GpsDataParser.h"

// An empty vector, never a null pointer, so size(), isEmpty() and at() need no null check.
GyroInfoList::GyroInfoList() : records(std::make_shared<const Records>()) {}

GyroInfoList::GyroInfoList(std::vector<std::unique_ptr<GyroInfo>> taken) {
    Records made;
    made.reserve(taken.size());
    for (std::unique_ptr<GyroInfo>& record : taken) made.emplace_back(std::move(record));
    records = std::make_shared<const Records>(std::move(made));
}

GyroInfoList GyroInfoList::read(const QString& path,
                                std::shared_ptr<const std::atomic<bool>> stop) {
    // Its result is not needed: a file that cannot be read simply has no records.
    GpsDataParser parser;
    parser.setStopFlag(std::move(stop));
    parser.parse(path);
    std::vector<std::unique_ptr<GyroInfo>> converted;
    converted.reserve(size_t(parser.gyroRawInfoList.size()));
    for (GyroRawInfo& raw : parser.gyroRawInfoList) converted.emplace_back(GyroInfo::from(&raw));
    return GyroInfoList(std::move(converted));
}

int GyroInfoList::size() const { return int(records->size()); }

bool GyroInfoList::isEmpty() const { return records->empty(); }

// No range check here, unlike at().
const GyroInfo& GyroInfoList::operator[](int index) const { return *(*records)[size_t(index)]; }

SharedGyroInfo GyroInfoList::at(int index) const {
    if (index < 0 || index >= size()) return nullptr;
    // Shares the list's ownership, so the record keeps all of it.
    return SharedGyroInfo(records, (*records)[size_t(index)].get());
}

// Linear search by address; an equal record held elsewhere gives -1.
int GyroInfoList::indexOf(const GyroInfo* record) const {
    const auto found = std::find_if(records->begin(), records->end(),
                                    [record](const auto& held) { return held.get() == record; });
    return found == records->end() ? -1 : int(found - records->begin());
}
