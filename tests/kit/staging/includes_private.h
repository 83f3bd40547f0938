#pragma once
#include "util/private.h"
