#pragma once
// The time limits of every transfer. A dead, silent or trickling device must never hold the
// program for long. Tests may shorten the limits through environment variables, read at every
// transfer:
//   VELNOR_TRANSPORT_CONNECT_SECONDS      connecting                       (default 10, 1..600)
//   VELNOR_TRANSPORT_STALL_SECONDS        no byte at all arriving for      (default 15, 1..600)
//   VELNOR_TRANSPORT_JOB_SECONDS          a whole job exchange             (default 30, 1..600)
//   VELNOR_TRANSPORT_RATE_FLOOR           page download rate floor, bytes a second, averaged
//                                         over the rate window             (default 4096, 0..)
//   VELNOR_TRANSPORT_RATE_WINDOW_SECONDS  the rate window                  (default 30, 1..600)
// A page download slower than the floor over the last window (checked once the transfer is a
// window old) is given up: a 4 KiB/s device fails its page within about 30 s.

struct TransferLimits {
    long connectSeconds = 10;
    long stallSeconds = 15;
    long jobSeconds = 30;
    long rateFloorBytes = 4096;
    long rateWindowSeconds = 30;
};

// The defaults with any valid environment override applied.
TransferLimits currentTransferLimits();
