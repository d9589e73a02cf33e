-- One database for every korvan-service process. Run as a superuser:
--   sudo -u postgres psql -v password="'a strong password'" -f setup.sql
CREATE ROLE korvan LOGIN PASSWORD :password;
CREATE DATABASE korvan OWNER korvan ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' TEMPLATE template0;
\connect korvan
-- The stock search uses trigram indexes. pg_trgm is a trusted extension, so
-- the owner could create it too; creating it here keeps the first migration
-- independent of that.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
ALTER SCHEMA public OWNER TO korvan;
