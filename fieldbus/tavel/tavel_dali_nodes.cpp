/*
 * Expands the class macros of both abstract bases, naming their parents.
 */
#include "fieldbus/tavel/tavel_dali_nodes.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodDaliSectorBase, TNodRess)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodDaliBallastBase, TNodVarBoolean)
