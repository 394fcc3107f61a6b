/* A Modbus TCP server on libmodbus, for the station's master to poll and
 * for the slave benchmark to run beside.
 *
 *   modbus_tcp_server PORT
 *
 * Listens on 127.0.0.1:PORT and serves every unit the same map: holding
 * registers 0..199 (0 and 1 hold 3FC0 0000, 1.5 as an IEEE single high word
 * first, 2 holds 0x1234, 3 holds 0x8001, 4.. their own address), input
 * registers 0..199 alike, coils and discrete inputs 0..199 (coils 0 and 2
 * on). Any number of clients at once; prints "ready" once it listens. */
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

enum { kSize = 200 };

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: modbus_tcp_server PORT\n");
    return 2;
  }
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", atoi(argv[1]));
  modbus_mapping_t* map = modbus_mapping_new(kSize, kSize, kSize, kSize);
  if (ctx == NULL || map == NULL) {
    fprintf(stderr, "modbus_tcp_server: %s\n", modbus_strerror(errno));
    return 1;
  }
  for (int i = 0; i < kSize; ++i) {
    map->tab_registers[i] = (uint16_t)i;
    map->tab_input_registers[i] = (uint16_t)i;
  }
  const uint16_t head[] = {0x3FC0, 0x0000, 0x1234, 0x8001};
  for (int i = 0; i < 4; ++i) map->tab_registers[i] = map->tab_input_registers[i] = head[i];
  map->tab_bits[0] = map->tab_bits[2] = 1;

  const int server = modbus_tcp_listen(ctx, 16);
  if (server < 0) {
    fprintf(stderr, "modbus_tcp_server: listen: %s\n", modbus_strerror(errno));
    return 1;
  }
  printf("ready\n");
  fflush(stdout);

  fd_set all;
  FD_ZERO(&all);
  FD_SET(server, &all);
  int top = server;
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  for (;;) {
    fd_set ready = all;
    if (select(top + 1, &ready, NULL, NULL, NULL) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    for (int fd = 0; fd <= top; ++fd) {
      if (!FD_ISSET(fd, &ready)) continue;
      if (fd == server) {
        const int client = accept(server, NULL, NULL);
        if (client >= 0) {
          FD_SET(client, &all);
          if (client > top) top = client;
        }
        continue;
      }
      modbus_set_socket(ctx, fd);
      const int n = modbus_receive(ctx, query);
      if (n > 0) {
        modbus_reply(ctx, query, n, map);
      } else if (n < 0) {
        close(fd);
        FD_CLR(fd, &all);
      }
    }
  }
}
