#pragma once

// Marks what libcomms exports; everything else in it stays private.
#define COMMS_API __attribute__((visibility("default")))
