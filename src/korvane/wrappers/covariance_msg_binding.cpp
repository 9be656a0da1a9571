/*
 * Defines the korvane.wrappers module for VcmWrapper from the header's VCM_EXPORTS table.
 */
#include "covariance_msg_binding.hpp"

KVTK_BINDING_MODULE(covariance_msg_binding, "korvane.wrappers", VcmWrapper, "Vcm", VCM_EXPORTS)
