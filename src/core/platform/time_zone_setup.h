#pragma once

// Without TZ, the C library looks at /etc/localtime again on every local-time conversion, and the
// books convert dates to local days constantly (stock replays, bill ages). Naming the system zone
// file once keeps the same zone and skips that check. A TZ the user set is left alone.
void pinSystemTimeZone();
