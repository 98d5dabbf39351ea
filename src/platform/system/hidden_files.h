#pragma once
// Moved to when_complete/hidden_record.h; kept only for the application's start-up, which
// is moving folders at the same time. Remove once its include names the new file.

#include "platform/system/when_complete/hidden_record.h"
