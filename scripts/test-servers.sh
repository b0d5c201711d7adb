# Starts private PostgreSQL and MariaDB servers for the tests, on loopback
# ports and sockets under the build folder, and exports where they listen
# (ORVALIS_TEST_PG_* and ORVALIS_TEST_MY_*). Sourced by test.sh.

ORVALIS_SERVERS="$ORVALIS_BUILD/testdb"
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

orvalis_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

orvalis_start_postgres() {
  local dir="$ORVALIS_SERVERS/pg"
  [ -x "$PGBIN/initdb" ] || { echo "PostgreSQL not installed; its tests will skip"; return 0; }
  rm -rf "$dir"
  install -d -o postgres -g postgres -m 700 "$dir"
  install -d -o postgres -g postgres -m 755 "$dir/sock"
  local port; port=$(orvalis_free_port)
  runuser -u postgres -- "$PGBIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 \
    --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1
  runuser -u postgres -- "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/sock -c fsync=off" start >/dev/null
  runuser -u postgres -- psql -h "$dir/sock" -p "$port" -U postgres -q \
    -c "CREATE ROLE orvalis LOGIN SUPERUSER PASSWORD 'orvalis-test'" >/dev/null
  export ORVALIS_TEST_PG_HOST=127.0.0.1 ORVALIS_TEST_PG_PORT=$port
  export ORVALIS_TEST_PG_USER=orvalis ORVALIS_TEST_PG_PASSWORD=orvalis-test
  export ORVALIS_TEST_PG_SOCKET="$dir/sock"
  echo "PostgreSQL test server on 127.0.0.1:$port"
}

orvalis_start_mariadb() {
  local dir="$ORVALIS_SERVERS/my"
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] || { echo "MariaDB not installed; its tests will skip"; return 0; }
  rm -rf "$dir"
  install -d -o mysql -g mysql -m 750 "$dir"
  local port; port=$(orvalis_free_port)
  mariadb-install-db --no-defaults --user=mysql --datadir="$dir/data" \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1
  /usr/sbin/mariadbd --no-defaults --user=mysql --datadir="$dir/data" --socket="$dir/mysqld.sock" \
    --bind-address=127.0.0.1 --port="$port" --pid-file="$dir/mysqld.pid" \
    --log-error="$dir/error.log" --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_unicode_ci --skip-log-bin &
  local i
  for i in $(seq 1 100); do
    mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot -e \
    "CREATE USER 'orvalis'@'127.0.0.1' IDENTIFIED BY 'orvalis-test';
     CREATE USER 'orvalis'@'localhost' IDENTIFIED BY 'orvalis-test';
     GRANT ALL ON *.* TO 'orvalis'@'127.0.0.1'; GRANT ALL ON *.* TO 'orvalis'@'localhost';"
  # The socket folder must be reachable by the tests, which run as the caller.
  chmod 755 "$dir"
  export ORVALIS_TEST_MY_HOST=127.0.0.1 ORVALIS_TEST_MY_PORT=$port
  export ORVALIS_TEST_MY_USER=orvalis ORVALIS_TEST_MY_PASSWORD=orvalis-test
  export ORVALIS_TEST_MY_SOCKET="$dir/mysqld.sock"
  echo "MariaDB test server on 127.0.0.1:$port"
}

orvalis_start_servers() {
  mkdir -p "$ORVALIS_SERVERS"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Not root: the database server tests will skip"
    return 0
  fi
  orvalis_start_postgres
  orvalis_start_mariadb
}

orvalis_stop_servers() {
  local dir="$ORVALIS_SERVERS"
  if [ -f "$dir/pg/data/postmaster.pid" ]; then
    runuser -u postgres -- "$PGBIN/pg_ctl" -D "$dir/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/my/mysqld.pid" ]; then
    local pid; pid=$(cat "$dir/my/mysqld.pid")
    mariadb-admin --no-defaults --socket="$dir/my/mysqld.sock" -uroot shutdown >/dev/null 2>&1 || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
}
