// Sockets: the BSD calls, and poll, which waits for any of many descriptors at once. The target declares them in its
// network headers; on this machine they are the system's own.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
