/*
 * Pulls in the shared curl test environment, which the macro below registers for this test
 * program.
 */
#include "support/CurlEnvironment.h"

VLD_CURL_ENVIRONMENT();
