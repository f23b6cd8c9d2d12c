#pragma once
// The name remint gives its copy of a binary record file where -o names
// none. A macro, as the version is, so that the fixed lines and help texts
// that name it stay single literals.
#define REMINT_COPY_NAME "updated.sb7"
