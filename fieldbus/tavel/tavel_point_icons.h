// The pictures of the TAVEL channel point classes (drawn by
// tools/picture_tavel.py): each class has a node icon (16 x 16) and a page
// picture (32 x 32); the pilot-wire classes show a second pair while they
// run with six orders.
#pragma once

#include <cstdint>

struct TRessIconRecord;

// Picture ids: the n-th class of kTavelPictureOrder has the node icon
// kPicTavelIconFirst + n * kTavelClassImageStep and the page picture
// kPicTavelRecordFirst + n * kTavelClassImageStep; the six-order forms of the
// pilot wires follow, in the order of kTavelSixOrderPictures.
inline constexpr int32_t kTavelPictureOrder[] = {225, 350, 226, 229, 232, 230,
                                                 227, 228, 231, 233, 234};
inline constexpr int32_t kTavelSixOrderPictures[] = {233, 234};
inline constexpr uint32_t kPicTavelIconFirst = 3870000;
inline constexpr uint32_t kPicTavelRecordFirst = 3870500;
inline constexpr uint32_t kTavelClassImageStep = 1000;

// The node icon and the page picture of a point class; six for the
// six-order form (pilot wires only; other classes ignore it). 0 for an id
// that is no TAVEL point class.
uint32_t TavelPointIcon(int32_t class_id, bool six);
uint32_t TavelPointPicture(int32_t class_id, bool six);
// A point's icon record: the class's page picture and its size.
void TavelIconRecord(TRessIconRecord& rec, int32_t class_id, bool six);
