// Includes the one header named by VLX_PROBE_HEADER. The layering tests
// compile it with a layer's include path: a header of a higher layer must not
// be found.
#include VLX_PROBE_HEADER
