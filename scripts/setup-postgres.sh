#!/usr/bin/env bash
# Creates the role and the database of a Movexa centre on an existing PostgreSQL server.
#
#   scripts/setup-postgres.sh [--host HOST] [--port PORT] [--admin USER] [ROLE [DATABASE]]
#
# ROLE and DATABASE default to "movexa". The new role's password is asked for (or taken from
# MOVEXA_DB_PASSWORD); it never goes on a command line. Without --host the script connects
# through the local socket, as the postgres account when run as root. The administrator's own
# password, if one is needed, comes from PGPASSWORD or ~/.pgpass as for any psql.
# On the server itself (no --host) it also turns TLS on when it is off, with a certificate made
# for this machine's name in the server's data folder, and has passwords stored as SCRAM: the
# workstations ask for TLS and SCRAM with channel binding. Replace that certificate by one of
# the centre's own CA to let them check it (sslmode=verify-full).
# Running it again changes nothing that exists.
set -euo pipefail

host="" port="" admin=""
while [ $# -gt 0 ]; do
  case "$1" in
    --host) host="$2"; shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --admin) admin="$2"; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    --*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
role="${1:-movexa}"
database="${2:-${role}}"

if [ -z "${MOVEXA_DB_PASSWORD:-}" ]; then
  read -r -s -p "Password for role ${role}: " MOVEXA_DB_PASSWORD; echo
  read -r -s -p "Again: " again; echo
  [ "$MOVEXA_DB_PASSWORD" = "$again" ] || { echo "The passwords differ." >&2; exit 1; }
fi
[ -n "$MOVEXA_DB_PASSWORD" ] || { echo "An empty password is not allowed." >&2; exit 1; }
export MOVEXA_DB_PASSWORD

psql_args=(-X -q -v ON_ERROR_STOP=1 -d postgres -v "role=${role}" -v "db=${database}")
[ -n "$host" ] && psql_args+=(-h "$host")
[ -n "$port" ] && psql_args+=(-p "$port")
[ -n "$admin" ] && psql_args+=(-U "$admin")
runner=()
if [ -z "$host" ] && [ -z "$admin" ] && [ "$(id -u)" -eq 0 ]; then
  runner=(runuser -u postgres --preserve-environment --)
fi

# TLS on a local server that has none: a certificate for this host, made where the server
# reads it by default (server.crt and server.key in its data folder).
if [ -z "$host" ]; then
  if [ "$("${runner[@]}" psql "${psql_args[@]}" -At -c 'SHOW ssl')" != "on" ]; then
    data="$("${runner[@]}" psql "${psql_args[@]}" -At -c 'SHOW data_directory')"
    name="$(hostname -f 2>/dev/null || hostname)"
    "${runner[@]}" sh -c 'cd "$1" && umask 077 && openssl req -new -x509 -days 825 -nodes \
        -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -subj "/CN=$2" \
        -addext "subjectAltName=DNS:$2" -keyout server.key -out server.crt 2>/dev/null' \
        sh "$data" "$name"
    "${runner[@]}" psql "${psql_args[@]}" <<'SQL'
ALTER SYSTEM SET ssl_cert_file = 'server.crt';
ALTER SYSTEM SET ssl_key_file = 'server.key';
ALTER SYSTEM SET ssl = on;
SELECT pg_reload_conf() \g /dev/null
SQL
    [ "$("${runner[@]}" psql "${psql_args[@]}" -At -c 'SHOW ssl')" = "on" ] ||
      { echo "The server did not turn TLS on; see its log." >&2; exit 1; }
    echo "TLS is on with a certificate for ${name} in ${data}."
  fi
  "${runner[@]}" psql "${psql_args[@]}" -q -c "ALTER SYSTEM SET password_encryption = 'scram-sha-256'" \
    -c 'SELECT pg_reload_conf()' >/dev/null
else
  echo "Make sure the server has TLS on (ssl = on with a certificate): the workstations require it."
fi

# Names and the password travel as psql variables, quoted by the server (%I, %L); the password
# is stored as SCRAM.
"${runner[@]}" psql "${psql_args[@]}" <<'SQL'
\getenv pw MOVEXA_DB_PASSWORD
SET password_encryption = 'scram-sha-256';
SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', :'role', :'pw')
  WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L TEMPLATE template0', :'db', :'role', 'UTF8')
  WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'db') \gexec
SELECT format('REVOKE ALL ON DATABASE %I FROM PUBLIC', :'db') \gexec
SELECT format('GRANT ALL ON DATABASE %I TO %I', :'db', :'role') \gexec
SQL
echo "Role ${role} and database ${database} are ready."
if [ "${host#/}" != "$host" ]; then
  # A socket folder goes as the host option.
  echo "Each workstation: --database 'postgresql://${role}:PASSWORD@/${database}?host=${host}'"
else
  echo "Each workstation: --database postgresql://${role}:PASSWORD@${host:-SERVER}${port:+:$port}/${database}"
fi
