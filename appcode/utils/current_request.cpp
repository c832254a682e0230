/*
 * Cancelling holds a strong reference, so the request outlives the call.
 */
#include "appcode/utils/current_request.h"

void CurrentRequest::cancel()
{
    if (const auto request = request_.lock())
        request->cancel();
}
