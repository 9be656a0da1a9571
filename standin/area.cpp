// Stand-in for a library file of which only the init export is called: it
// journals the call and returns 0 unless a test forced another code.
// Built once per area, with STANDIN_AREA_INIT naming the export.
#include "standin.hpp"

#define STANDIN_NAME_(x) #x
#define STANDIN_NAME(x) STANDIN_NAME_(x)

STANDIN_API int32_t STANDIN_AREA_INIT(int64_t apPtr) { return standin::run(STANDIN_NAME(STANDIN_AREA_INIT), 0, apPtr); }
