// The model classes: each differs from its family by its class id, label
// and type code.
#include "fieldbus/tavel/tavel_com.h"
#include "fieldbus/tavel/tavel_models.h"
#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "tree/core/class_registry.h"

// Code is used here only to pick the label; the class does not keep it. On creation the base
// module gets its type code back from the class id, through TavelTypeCodeOfClass, so the id and
// code on a line must agree with what that lookup gives. Describe also fixes the value as a
// boolean. The class is final, so a variant needs its own line and not a subclass.
#define TAVEL_MODEL(Name, Base, Id, Code)                                        \
  class Name final : public Base {                                               \
    BRIXY_NOD_CLASS(Name)                                                        \
                                                                                 \
   public:                                                                       \
    static void Describe(TNodDescriptor& d) {                                    \
      NodDescribeFixed(d, kVtBoolean, Id, kIconRess, kTextTavelModelLabel[Code]); \
    }                                                                            \
                                                                                 \
   protected:                                                                    \
    Name() = default;                                                            \
  };                                                                             \
  BRIXY_NOD_CLASS_DEFINE(Name, Base)

// The arguments are class, family, class id and type code. Neither number can be worked out from
// the other: TNodRessTAVEL501 pairs 193 with 4, a difference of 189, while TNodRessTAVEL505 pairs
// 197 with 3, a difference of 194. The code must be a valid index into kTextTavelModelLabel,
// because the macro uses it there unchecked.
TAVEL_MODEL(TNodRessTAVEL501, TNodRessTAVELIO, 193, 4)
TAVEL_MODEL(TNodRessTAVEL502, TNodRessTAVELIO, 194, 5)
TAVEL_MODEL(TNodRessTAVEL503, TNodRessTAVELIO, 195, 6)
TAVEL_MODEL(TNodRessTAVEL505, TNodRessTAVELIO, 197, 3)
TAVEL_MODEL(TNodRessTAVEL511, TNodRessTAVELIO, 202, 9)
TAVEL_MODEL(TNodRessTAVEL512, TNodRessTAVELIO, 203, 10)
TAVEL_MODEL(TNodRessTAVEL513, TNodRessTAVELIO, 204, 11)
TAVEL_MODEL(TNodRessTAVEL514, TNodRessTAVELIO, 205, 12)
TAVEL_MODEL(TNodRessTAVEL519, TNodRessTAVELIO, 208, 15)
TAVEL_MODEL(TNodRessTAVEL520, TNodRessTAVELIO, 209, 16)
TAVEL_MODEL(TNodRessTAVEL903, TNodRessTAVELIO, 218, 25)
TAVEL_MODEL(TNodRessTAVEL911, TNodRessTAVELIO, 219, 26)
TAVEL_MODEL(TNodRessTAVEL905, TNodRessTAVELIO, 220, 27)
TAVEL_MODEL(TNodRessTAVEL913, TNodRessTAVELIO, 221, 28)
TAVEL_MODEL(TNodRessTAVEL508, TNodRessTAVEL508x, 200, 2)
TAVEL_MODEL(TNodRessTAVEL508S, TNodRessTAVEL508x, 198, 7)
TAVEL_MODEL(TNodRessTAVEL510, TNodRessTAVEL508x, 201, 8)
TAVEL_MODEL(TNodRessTAVEL522, TNodRessTAVELPwr2, 211, 18)
TAVEL_MODEL(TNodRessTAVEL523, TNodRessTAVELPwr2, 214, 19)
TAVEL_MODEL(TNodRessTAVEL524, TNodRessTAVELMBus, 212, 20)
TAVEL_MODEL(TNodRessTAVEL525, TNodRessTAVELMBus, 213, 21)
TAVEL_MODEL(TNodRessTAVEL528, TNodRessTAVELMBus, 216, 23)
TAVEL_MODEL(TNodRessTAVEL529, TNodRessTAVELMBus, 217, 24)


void RegisterTavelModelClasses() {
  // TAVEL_MODEL does not add the class to this list, so a new model needs a line in both places.
  // The calls keep the order of the definitions above, which makes a missing one easy to spot.
  RegisterNodClass(TNodRessTAVEL501::StaticClass());
  RegisterNodClass(TNodRessTAVEL502::StaticClass());
  RegisterNodClass(TNodRessTAVEL503::StaticClass());
  RegisterNodClass(TNodRessTAVEL505::StaticClass());
  RegisterNodClass(TNodRessTAVEL511::StaticClass());
  RegisterNodClass(TNodRessTAVEL512::StaticClass());
  RegisterNodClass(TNodRessTAVEL513::StaticClass());
  RegisterNodClass(TNodRessTAVEL514::StaticClass());
  RegisterNodClass(TNodRessTAVEL519::StaticClass());
  RegisterNodClass(TNodRessTAVEL520::StaticClass());
  RegisterNodClass(TNodRessTAVEL903::StaticClass());
  RegisterNodClass(TNodRessTAVEL911::StaticClass());
  RegisterNodClass(TNodRessTAVEL905::StaticClass());
  RegisterNodClass(TNodRessTAVEL913::StaticClass());
  RegisterNodClass(TNodRessTAVEL508::StaticClass());
  RegisterNodClass(TNodRessTAVEL508S::StaticClass());
  RegisterNodClass(TNodRessTAVEL510::StaticClass());
  RegisterNodClass(TNodRessTAVEL522::StaticClass());
  RegisterNodClass(TNodRessTAVEL523::StaticClass());
  RegisterNodClass(TNodRessTAVEL524::StaticClass());
  RegisterNodClass(TNodRessTAVEL525::StaticClass());
  RegisterNodClass(TNodRessTAVEL528::StaticClass());
  RegisterNodClass(TNodRessTAVEL529::StaticClass());
  // The channel point classes go in with the models, so a caller needs just this one call for
  // both.
  RegisterTavelPointClasses();
}
