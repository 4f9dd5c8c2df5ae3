// Entry points of the catalogue routines: every argument by reference, text lengths at the end.
#pragma once

#include <cstdint>

extern "C" {

void makekstcatalog_(const char* cname, std::int32_t* ifltab, const char* cinstr,
                     std::int32_t* count, std::int32_t* unit, std::int32_t lname,
                     std::int32_t linstr);
void closekstcatalog_(std::int32_t* unit);
void zrdpat_(std::int32_t* unit, std::int32_t* reference, std::int32_t* lastReference,
             char* ctag, char* cpath, std::int32_t* npath, std::int32_t* end, std::int32_t ltag,
             std::int32_t lpath);

} // extern "C"
