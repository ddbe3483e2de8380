// Static lever model of the forearm: elbow-flexor muscle force and joint reaction.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"F_muscle", "R_x", "R_y", "R"} from the hand load W and forearm weight W_arm (N), their
// distances from the elbow, the muscle insertion distance (m) and the muscle angle theta (rad).
PyResult bmed_elbow_lever_muscle_force(const PyValue& W, const PyValue& d_load, const PyValue& W_arm,
                                       const PyValue& d_arm, const PyValue& d_muscle, const PyValue& theta);

}  // namespace bms
